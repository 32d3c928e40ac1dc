package glyphmaze.test;

// The Java side of the JniHelper test: loads the native test library, runs its checks, and offers
// the static methods those checks look up and call.
public final class JniHarness {
    private JniHarness() {}

    public static int add(int a, int b) {
        return a + b;
    }

    public static String echo(String s) {
        return s;
    }

    public static int length(String s) {
        return s.length();
    }

    // "A", e acute, a grinning face (outside the BMP), NUL, "z".
    public static String sample() {
        return "A\u00e9\ud83d\ude00\u0000z";
    }

    public static boolean isSample(String s) {
        return sample().equals(s);
    }

    public static boolean isReplacementChar(String s) {
        return "\ufffd".equals(s);
    }

    public static int threadCount() {
        return Thread.getAllStackTraces().size();
    }

    private static native String runChecks();

    public static void main(String[] args) {
        System.load(args[0]);
        String failures = runChecks();
        if (failures.isEmpty()) {
            System.out.println("JNI checks passed");
            System.exit(0);
        }
        System.out.println(failures);
        System.exit(1);
    }
}
