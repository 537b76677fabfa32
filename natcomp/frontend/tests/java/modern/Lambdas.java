package corpus8;

import java.util.Arrays;
import java.util.List;
import java.util.function.Function;

public class Lambdas {
    static int lengthOf(String s) {
        Function<String, Integer> f = String::length;
        return f.apply(s);
    }

    static List<String> upper(List<String> in) {
        in.replaceAll(x -> x.toUpperCase());
        return in;
    }

    static Runnable later(final int[] box) {
        return () -> box[0]++;
    }

    public static void main(String[] args) {
        System.out.println(lengthOf("abc") + upper(Arrays.asList("x")).toString());
    }
}
