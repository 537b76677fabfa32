package com.quorvanta.internal;

// The class that stands for the type void in type descriptors.
public final class voidTD {
  private voidTD() {}
}
