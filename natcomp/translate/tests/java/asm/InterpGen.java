// Writes class files with shapes of the operand stack that Java compilers
// do not make: two int results dropped by one pop2.
//   java InterpGen OUTDIR
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;

import org.objectweb.asm.ClassWriter;
import org.objectweb.asm.MethodVisitor;
import org.objectweb.asm.Opcodes;

public class InterpGen implements Opcodes {
    public static void main(String[] args) throws IOException {
        ClassWriter cw = new ClassWriter(0);
        cw.visit(V1_2, ACC_PUBLIC | ACC_SUPER, "stack/Shapes", null, "java/lang/Object", null);
        constant(cw, "one", 1);
        constant(cw, "two", 2);
        MethodVisitor mv = cw.visitMethod(ACC_PUBLIC | ACC_STATIC, "dropBoth", "()V", null, null);
        mv.visitCode();
        mv.visitMethodInsn(INVOKESTATIC, "stack/Shapes", "one", "()I", false);
        mv.visitMethodInsn(INVOKESTATIC, "stack/Shapes", "two", "()I", false);
        mv.visitInsn(POP2);
        mv.visitInsn(RETURN);
        mv.visitMaxs(2, 0);
        mv.visitEnd();
        cw.visitEnd();
        File dir = new File(args[0], "stack");
        dir.mkdirs();
        try (FileOutputStream out = new FileOutputStream(new File(dir, "Shapes.class"))) {
            out.write(cw.toByteArray());
        }
    }

    static void constant(ClassWriter cw, String name, int value) {
        MethodVisitor mv = cw.visitMethod(ACC_PUBLIC | ACC_STATIC, name, "()I", null, null);
        mv.visitCode();
        mv.visitIntInsn(BIPUSH, value);
        mv.visitInsn(IRETURN);
        mv.visitMaxs(1, 0);
        mv.visitEnd();
    }
}
