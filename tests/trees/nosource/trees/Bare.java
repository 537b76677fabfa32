package trees;

// Compiled without debug information: its class file has no SourceFile.
public class Bare {
    static int twice(int x) {
        return x * 2;
    }
}
