package com.quorvanta.internal;

// The class that stands for the primitive type double in array headers and
// type descriptors.
public final class doubleTD {
  private doubleTD() {}
}
