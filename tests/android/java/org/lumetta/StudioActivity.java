package org.lumetta;

import android.app.Activity;

// The player activity of the phone build; the native side reads currentActivity to reach Android.
public class StudioActivity extends Activity {
    public static Activity currentActivity = new StudioActivity();

    public StudioActivity() { super("activity"); }
}
