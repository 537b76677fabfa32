package cmp;
public interface J1 { int f(); }
