package com.quorvanta.internal;

// The class that stands for the primitive type long in array headers and
// type descriptors.
public final class longTD {
  private longTD() {}
}
