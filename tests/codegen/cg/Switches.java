package cg;

// A tableswitch and a lookupswitch, with and without default.
public class Switches {
    static int dense(int k) {
        switch (k) {
            case 1: return 10;
            case 2: return 20;
            case 3: return 30;
            case 5: return 50;
            default: return -1;
        }
    }

    static int sparse(int k) {
        int r = 0;
        switch (k) {
            case 1000: r = 1; break;
            case -7: r = 2; break;
            case 42: r = 3; break;
            case Integer.MAX_VALUE: r = 4; break;
        }
        return r;
    }

    static String name(char c) {
        switch (c) {
            case 'a': case 'e': case 'i': case 'o': case 'u': return "vowel";
            default: return "other";
        }
    }
}
