package com.tessera.libs;

import java.util.ArrayList;
import java.util.List;

/**
 * The host class the game's native bridge calls (AndroidHelper). This is the desktop JVM version: it
 * has no activity, no network and no mail client, so it answers from the fields below and records
 * every call it receives, in order, as "method" or "method:argument".
 */
public final class DirectorLib {
    private DirectorLib() {}

    /** What onCheckInternet answers. */
    public static boolean internet = true;
    /** What isRateApp answers. */
    public static boolean rateApp = false;
    /** What isAppInstalled answers. */
    public static boolean appInstalled = false;
    /** What getEmailFaceBook answers (may be null). */
    public static String email = "";

    private static final List<String> calls = new ArrayList<>();

    /** The calls received since the last take, oldest first; the record is emptied. */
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

    public static void onLoginFacebook() {
        record("onLoginFacebook");
    }

    public static void onAdmob(int value) {
        record("onAdmob:" + value);
    }

    public static void onMoreGame() {
        record("onMoreGame");
    }

    public static void ExitGame() {
        record("ExitGame");
    }

    public static void onFaceBook(String text) {
        record("onFaceBook:" + text);
    }

    public static boolean isRateApp() {
        record("isRateApp");
        return rateApp;
    }

    public static void onRateApp() {
        record("onRateApp");
    }

    public static void onSendMail(String text) {
        record("onSendMail:" + text);
    }

    public static boolean isAppInstalled(String packageName) {
        record("isAppInstalled:" + packageName);
        return appInstalled;
    }

    public static void callbackInstallApp(String packageName) {
        record("callbackInstallApp:" + packageName);
    }

    public static void openURL(String url) {
        record("openURL:" + url);
    }

    public static String getEmailFaceBook() {
        record("getEmailFaceBook");
        return email;
    }
}
