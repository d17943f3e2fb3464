package android.media;

import android.content.Context;
import android.net.Uri;
import org.lumetta.testing.CallLog;

public class MediaScannerConnection {
    public interface OnScanCompletedListener {
        void onScanCompleted(String path, Uri uri);
    }

    public static void scanFile(Context context, String[] paths, String[] mimeTypes, OnScanCompletedListener callback) {
        CallLog.record("scanFile", "MediaScannerConnection.scanFile context=" + CallLog.name(context)
                + " paths=" + CallLog.list(paths) + " mimeTypes=" + CallLog.list(mimeTypes)
                + " callback=" + CallLog.name(callback));
    }
}
