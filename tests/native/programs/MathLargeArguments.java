// Math's trigonometric and logarithm functions give java's values for
// arguments the x87's own instructions do not reduce (2^63 and beyond) or
// round differently (multiples of pi).
public class MathLargeArguments {
    public static void main(String[] args) {
        double[] xs = {Math.PI, 2 * Math.PI, Math.PI / 2, 1e20, 1e300, Double.MAX_VALUE, 9.223372036854775807E18,
                       1e10, 3.0e15, -1e22, 0.5, 710.0, 1e-300, -0.0, Double.NaN, Double.POSITIVE_INFINITY};
        for (int i = 0; i < xs.length; i++) {
            double x = xs[i];
            System.out.println(x + " " + Math.sin(x) + " " + Math.cos(x) + " " + Math.tan(x) + " " + Math.log(Math.abs(x))
                               + " " + Math.exp(x / 1000));
        }
        float f = (float) Math.sin(1e20);
        System.out.println(f);
    }
}
