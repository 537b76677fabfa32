package trees;

public class LibUser {
    static int use(int x) {
        int h = Lib.half;
        return Lib.twice(x) + h;
    }
}
