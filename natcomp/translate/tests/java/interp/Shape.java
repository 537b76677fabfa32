// A small class hierarchy of the fixtures' own, which the class reader
// reads whole: the common types of locals are computed over it.
package interp;

public interface Shape {
    int area();
}
