package android.provider;

import android.content.ContentResolver;
import android.graphics.Bitmap;
import org.lumetta.testing.CallLog;

public final class MediaStore {
    public static final class Images {
        public static final class Media {
            // Android answers the new entry's address, or null when storing failed (here: no bitmap).
            public static String insertImage(ContentResolver cr, Bitmap source, String title, String description) {
                CallLog.record("insertImage", "MediaStore.Images.Media.insertImage resolver=" + CallLog.name(cr)
                        + " bitmap=" + CallLog.name(source) + " title=[" + title + "] description=[" + description + "]");
                if (source == null || CallLog.answersNull("insertImage")) return null;
                return "content://media/external/images/media/" + source.toString().substring(7);
            }
        }
    }
}
