package org.lumetta.testing;

import java.util.ArrayList;
import java.util.List;

// What the stand-in Android classes were asked to do, one line a call, in call order. A test can
// make one named method throw, to see what the native side does after a failure.
public final class CallLog {
    private static final List<String> lines = new ArrayList<>();
    private static String failing = null;
    private static String nulling = null;
    private static byte[] lastBytes = null;

    private CallLog() {}

    public static synchronized void reset() {
        lines.clear();
        failing = null;
        nulling = null;
        lastBytes = null;
    }

    public static synchronized void failOn(String method) { failing = method; }

    // The named method answers null instead of its usual result.
    public static synchronized void answerNullFrom(String method) { nulling = method; }

    public static synchronized boolean answersNull(String method) { return method.equals(nulling); }

    public static synchronized String[] lines() { return lines.toArray(new String[0]); }

    // The byte array decodeByteArray last received, as it arrived.
    public static synchronized byte[] lastBytes() { return lastBytes; }

    public static synchronized void keepBytes(byte[] bytes) { lastBytes = bytes; }

    // Records the call, then throws when the test asked this method to fail.
    public static synchronized void record(String method, String line) {
        lines.add(line);
        if (method.equals(failing)) throw new IllegalStateException("injected failure in " + method);
    }

    public static String name(Object o) { return o == null ? "null" : o.toString(); }

    public static String list(String[] items) {
        return items == null ? "null" : "[" + String.join(", ", items) + "]";
    }
}
