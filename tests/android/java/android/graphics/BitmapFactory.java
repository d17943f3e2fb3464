package android.graphics;

import org.lumetta.testing.CallLog;

public class BitmapFactory {
    private static final byte[] PNG_SIGNATURE = {(byte) 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

    public static Bitmap decodeByteArray(byte[] data, int offset, int length) {
        CallLog.keepBytes(data);
        boolean png = data != null && data.length >= 8;
        for (int i = 0; png && i < 8; ++i) png = data[i] == PNG_SIGNATURE[i];
        CallLog.record("decodeByteArray", "BitmapFactory.decodeByteArray bytes=" + (data == null ? "null" : data.length)
                + " offset=" + offset + " length=" + length + " png=" + png);
        // Android answers null for bytes it cannot decode.
        return png ? new Bitmap() : null;
    }
}
