package com.quorvanta.internal;

// The class that stands for the primitive type byte in array headers and
// type descriptors.
public final class byteTD {
  private byteTD() {}
}
