package cmp;
public class S1 { }
