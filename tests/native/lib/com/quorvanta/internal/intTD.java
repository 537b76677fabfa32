package com.quorvanta.internal;

// The class that stands for the primitive type int in array headers and
// type descriptors.
public final class intTD {
  private intTD() {}
}
