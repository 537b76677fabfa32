package cmp;
public interface I1 { void a(); }
