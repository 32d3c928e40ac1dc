package com.tessera.libs;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The end-to-end check of the game's native bridge in a real JVM. It loads the bridge library, calls
 * each AndroidHelper operation through the natives below (which hand Java texts over as UTF-8, and a
 * Java null as an absent text), and checks what DirectorLib received and answered.
 *
 * Modes: "full" (the desktop DirectorLib), "partial" (an older host with missing and throwing
 * methods), "absent" (no DirectorLib at all), "leak-control" (proves the local-reference check bites).
 * Booleans come back as the raw byte of the native bool, so anything but exactly 0 or 1 shows.
 */
public final class BridgeCheck {
    private BridgeCheck() {}

    static native int onCheckInternet();
    static native void onLoginFacebook();
    static native void onAdmob(int value);
    static native void onMoreGame();
    static native void exitGame();
    static native void onFaceBook(String text);
    static native int isRateApp();
    static native void onRateApp();
    static native void onSendMail(String text);
    static native int isAppInstalled(String text);
    static native void callbackInstallApp(String text);
    static native void openURL(String text);
    static native String getEmailFaceBook();
    /** The exported free functions, without AndroidHelper's connectivity gate. */
    static native int onCheckInternetJNI();
    static native int isRateAppJNI();
    static native String getEmailFaceBookJNI();
    /** Every operation `rounds` times in one native frame. */
    static native void hammer(int rounds, String text);
    /** Makes `count` local references in one native frame and keeps them (the negative control). */
    static native void leakOnPurpose(int count);

    private static final List<String> failures = new ArrayList<>();

    private static void expect(boolean ok, String what) {
        if (!ok) failures.add("FAILED: " + what);
    }

    private static void expectCalls(String what, String... expected) {
        List<String> got = DirectorLib.takeCalls();
        expect(got.equals(Arrays.asList(expected)), what + ": expected " + Arrays.asList(expected) + ", got " + got);
    }

    static final String[] TEXTS = {
        "Feed back Letterfall!", "", "Grüße, ça va? ñ", "日本語のテキスト", "emoji 😀 and 🎉", "tab\tand \"quotes\""
    };

    private static void full() {
        DirectorLib.takeCalls();
        // Texts arrive intact, one call each.
        for (String t : TEXTS) {
            onSendMail(t);
            onFaceBook(t);
            callbackInstallApp(t);
            openURL(t);
            expectCalls("texts \"" + t + "\"", "onSendMail:" + t, "onFaceBook:" + t, "callbackInstallApp:" + t,
                        "openURL:" + t);
        }
        // Absent texts call nothing; isAppInstalled then answers true.
        onSendMail(null);
        onFaceBook(null);
        callbackInstallApp(null);
        openURL(null);
        expect(isAppInstalled(null) == 1, "isAppInstalled(null) answers exactly true");
        expectCalls("absent texts");

        // Booleans are exact, both ways.
        for (boolean answer : new boolean[] {true, false}) {
            int b = answer ? 1 : 0;
            DirectorLib.internet = answer;
            expect(onCheckInternet() == b, "onCheckInternet answers " + answer);
            expect(onCheckInternetJNI() == b, "onCheckInternetJNI answers " + answer);
            DirectorLib.appInstalled = answer;
            expect(isAppInstalled("com.example.other") == b, "isAppInstalled answers " + answer);
            expectCalls("boolean calls", "onCheckInternet", "onCheckInternet", "isAppInstalled:com.example.other");
        }

        // The connectivity gate of onLoginFacebook, onAdmob and isRateApp.
        DirectorLib.internet = false;
        DirectorLib.rateApp = true;
        onLoginFacebook();
        onAdmob(7);
        expect(isRateApp() == 0, "isRateApp offline answers false");
        expectCalls("offline", "onCheckInternet", "onCheckInternet", "onCheckInternet");
        expect(isRateAppJNI() == 1, "the free isRateAppJNI asks the host without a gate");
        expectCalls("free isRateAppJNI", "isRateApp");
        DirectorLib.internet = true;
        for (boolean rate : new boolean[] {true, false}) {
            DirectorLib.rateApp = rate;
            expect(isRateApp() == (rate ? 1 : 0), "isRateApp online answers the host's " + rate);
            expectCalls("online isRateApp", "onCheckInternet", "isRateApp");
        }
        onLoginFacebook();
        onAdmob(-2147483648);
        onAdmob(42);
        expectCalls("online", "onCheckInternet", "onLoginFacebook", "onCheckInternet", "onAdmob:-2147483648",
                    "onCheckInternet", "onAdmob:42");

        // The void calls without arguments.
        onMoreGame();
        exitGame();
        onRateApp();
        expectCalls("void calls", "onMoreGame", "ExitGame", "onRateApp");

        // The host's text comes back intact; a null text is empty.
        for (String t : TEXTS) {
            DirectorLib.email = t;
            expect(t.equals(getEmailFaceBook()), "getEmailFaceBook returns \"" + t + "\"");
            expect(t.equals(getEmailFaceBookJNI()), "getEmailFaceBookJNI returns \"" + t + "\"");
            expectCalls("email", "getEmailFaceBook", "getEmailFaceBook");
        }
        DirectorLib.email = null;
        expect("".equals(getEmailFaceBook()), "a null email is empty");
        DirectorLib.takeCalls();

        // No local reference survives a call: 10,000 rounds in one native frame (-Xcheck:jni warns
        // as soon as a frame holds more than its capacity).
        hammer(10000, "Grüße 😀");
        List<String> calls = DirectorLib.takeCalls();
        expect(calls.size() == 10000 * 16, "hammer: " + calls.size() + " host calls, 16 per round expected");
        expect(calls.contains("onSendMail:Grüße 😀"), "hammer: the text arrives intact");
    }

    private static void partial() {
        DirectorLib.takeCalls();
        DirectorLib.internet = true;
        // Missing methods answer their defaults and leave nothing pending.
        expect(isRateApp() == 0, "a missing isRateApp answers false");
        onLoginFacebook();
        onAdmob(1);
        expectCalls("gated calls to missing methods", "onCheckInternet", "onCheckInternet", "onCheckInternet");
        expect("NoNameFind".equals(getEmailFaceBook()), "a missing getEmailFaceBook answers NoNameFind");
        expect("".equals(getEmailFaceBookJNI()), "a missing getEmailFaceBookJNI answers an empty text");
        onSendMail("Feed back Letterfall!");
        onFaceBook("x");
        exitGame();
        onRateApp();
        expectCalls("missing and mis-typed methods");
        // A throwing host method: the exception is cleared, the answer is the default.
        onMoreGame();
        expect(isAppInstalled("com.example.other") == 0, "a throwing isAppInstalled answers false");
        expectCalls("throwing methods", "onMoreGame", "isAppInstalled:com.example.other");
        expect(onCheckInternet() == 1, "the bridge works after a throw");
        expectCalls("after a throw", "onCheckInternet");
        // The failure roads release their references too (more rounds than a frame's capacity).
        hammer(50, "x");
        DirectorLib.takeCalls();
    }

    private static void absent() {
        expect(onCheckInternet() == 0, "no host: onCheckInternet false");
        expect(isRateApp() == 0, "no host: isRateApp false");
        expect(isAppInstalled("a") == 0, "no host: isAppInstalled false");
        expect(isAppInstalled(null) == 1, "no host: isAppInstalled(null) true");
        expect("NoNameFind".equals(getEmailFaceBook()), "no host: NoNameFind");
        onLoginFacebook();
        onAdmob(3);
        onMoreGame();
        exitGame();
        onRateApp();
        onSendMail("Feed back Letterfall!");
        onFaceBook("x");
        callbackInstallApp("x");
        openURL("https://example.com");
        hammer(100, "x");
    }

    public static void main(String[] args) {
        String mode = args[0];
        System.load(args[1]);
        switch (mode) {
            case "full" -> full();
            case "partial" -> partial();
            case "absent" -> absent();
            case "leak-control" -> leakOnPurpose(100);
            default -> failures.add("FAILED: unknown mode " + mode);
        }
        if (failures.isEmpty()) {
            System.out.println("bridge checks passed (" + mode + ")");
            System.exit(0);
        }
        for (String f : failures) System.out.println(f);
        System.exit(1);
    }
}
