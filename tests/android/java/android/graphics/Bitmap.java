package android.graphics;

public final class Bitmap {
    private static int made = 0;
    private final String name;

    Bitmap() { name = "bitmap " + (++made); }

    @Override
    public String toString() { return name; }
}
