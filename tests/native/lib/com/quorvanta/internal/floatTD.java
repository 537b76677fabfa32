package com.quorvanta.internal;

// The class that stands for the primitive type float in array headers and
// type descriptors.
public final class floatTD {
  private floatTD() {}
}
