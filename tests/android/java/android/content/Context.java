package android.content;

import org.lumetta.testing.CallLog;

public class Context {
    private final String name;

    public Context(String name) { this.name = name; }

    public Context getApplicationContext() {
        CallLog.record("getApplicationContext", "getApplicationContext on " + name);
        return new Context("application context");
    }

    public ContentResolver getContentResolver() {
        CallLog.record("getContentResolver", "getContentResolver on " + name);
        return new ContentResolver();
    }

    @Override
    public String toString() { return name; }
}
