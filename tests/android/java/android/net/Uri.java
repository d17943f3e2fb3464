package android.net;

public final class Uri {}
