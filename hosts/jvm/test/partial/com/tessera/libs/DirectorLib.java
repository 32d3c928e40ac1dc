package com.tessera.libs;

import java.util.ArrayList;
import java.util.List;

/**
 * An older, partial host for the bridge test: most methods are missing, two throw. It keeps the
 * recording fields of the full host so the same checks can read them.
 */
public final class DirectorLib {
    private DirectorLib() {}

    public static boolean internet = true;
    public static boolean rateApp = true;
    public static boolean appInstalled = true;
    public static String email = "unused";

    private static final List<String> calls = new ArrayList<>();

    public static synchronized List<String> takeCalls() {
        List<String> taken = new ArrayList<>(calls);
        calls.clear();
        return taken;
    }

    private static synchronized void record(String call) {
        calls.add(call);
    }

    public static boolean onCheckInternet() {
        record("onCheckInternet");
        return internet;
    }

    // A wrong signature counts as missing: the bridge asks for (Ljava/lang/String;)V.
    public static void onSendMail(int wrong) {
        record("onSendMail(int)");
    }

    public static void onMoreGame() {
        record("onMoreGame");
        throw new IllegalStateException("no store on this host");
    }

    public static boolean isAppInstalled(String packageName) {
        record("isAppInstalled:" + packageName);
        throw new IllegalStateException("no package manager on this host");
    }
}
