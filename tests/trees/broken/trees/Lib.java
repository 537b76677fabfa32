package trees;

// Lib recompiled without twice: classes compiled against the old Lib still
// call it.
public class Lib {
    public static int half = 1;
}
