package programs;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.StringReader;
import java.util.Hashtable;
import java.util.Stack;
import java.util.Vector;

/** Builds an index of the words of a text, in the Java 1.4 style. */
public class WordIndex {
    static final String SEPARATORS = " \t.,;:!?\"'()";
    private static final Hashtable STOP = new Hashtable();
    static int built;

    static {
        String[] words = {"a", "an", "the", "of", "and", "or", "to", "in"};
        for (int i = 0; i < words.length; i++) STOP.put(words[i], Boolean.TRUE);
    }

    private final Hashtable index = new Hashtable();
    private final Vector order = new Vector();
    private int lines;
    private int longest;
    private Listener listener;

    /** Told about every new word. */
    public interface Listener {
        void added(String word, int line);
    }

    /** Where a word occurs. */
    static final class Entry {
        final String word;
        int[] lines = new int[4];
        int count;

        Entry(String word) {
            this.word = word;
        }

        void add(int line) {
            if (count == lines.length) {
                int[] more = new int[count * 2];
                System.arraycopy(lines, 0, more, 0, count);
                lines = more;
            }
            lines[count++] = line;
        }

        int last() {
            return count == 0 ? -1 : lines[count - 1];
        }
    }

    public WordIndex(Listener listener) {
        this.listener = listener;
        synchronized (WordIndex.class) {
            built++;
        }
    }

    public void read(String text) throws IOException {
        BufferedReader in = new BufferedReader(new StringReader(text));
        try {
            String line;
            while ((line = in.readLine()) != null) {
                lines++;
                addLine(line);
            }
        } finally {
            in.close();
        }
    }

    private void addLine(String line) {
        int start = -1;
        for (int i = 0; i <= line.length(); i++) {
            boolean sep = i == line.length() || SEPARATORS.indexOf(line.charAt(i)) >= 0;
            if (sep) {
                if (start >= 0) addWord(line.substring(start, i).toLowerCase());
                start = -1;
            } else if (start < 0) {
                start = i;
            }
        }
    }

    private void addWord(String w) {
        if (STOP.containsKey(w)) return;
        Entry e = (Entry) index.get(w);
        if (e == null) {
            e = new Entry(w);
            index.put(w, e);
            order.addElement(w);
            if (listener != null) listener.added(w, lines);
        }
        if (e.last() != lines) e.add(lines);
        if (w.length() > longest) longest = w.length();
    }

    public int occurrences(String w) {
        Entry e = (Entry) index.get(w);
        return e == null ? 0 : e.count;
    }

    public String lineList(String w) {
        Entry e = (Entry) index.get(w);
        if (e == null) return "";
        StringBuffer b = new StringBuffer();
        for (int i = 0; i < e.count; i++) {
            if (i > 0) b.append(',');
            b.append(e.lines[i]);
        }
        return b.toString();
    }

    public String[] sortedWords() {
        String[] words = new String[order.size()];
        order.copyInto(words);
        quickSort(words, 0, words.length - 1);
        return words;
    }

    private static void quickSort(String[] a, int lo, int hi) {
        Stack todo = new Stack();
        todo.push(new int[] {lo, hi});
        while (!todo.isEmpty()) {
            int[] r = (int[]) todo.pop();
            int l = r[0];
            int h = r[1];
            if (l >= h) continue;
            String pivot = a[(l + h) >>> 1];
            int i = l;
            int j = h;
            do {
                while (a[i].compareTo(pivot) < 0) i++;
                while (a[j].compareTo(pivot) > 0) j--;
                if (i <= j) {
                    String t = a[i];
                    a[i] = a[j];
                    a[j] = t;
                    i++;
                    j--;
                }
            } while (i <= j);
            todo.push(new int[] {l, j});
            todo.push(new int[] {i, h});
        }
    }

    public static int classify(char c) {
        switch (c) {
            case 'a': case 'e': case 'i': case 'o': case 'u':
                return 1;
            case 'y':
                return 2;
            case '-':
            case '\'':
                return 3;
            default:
                return Character.isLetter(c) ? 0 : -1;
        }
    }

    public int vowels(String w) {
        int n = 0;
        for (int i = 0; i < w.length(); i++) {
            if (classify(w.charAt(i)) == 1) n++;
        }
        return n;
    }

    public char[] initials() {
        char[] out = new char[order.size()];
        for (int i = 0; i < out.length; i++) {
            String w = (String) order.elementAt(i);
            out[i] = Character.toUpperCase(w.charAt(0));
            out[i] += 0;
        }
        return out;
    }

    public short hash(String w) {
        short h = 0;
        for (int i = 0; i < w.length(); i++) h = (short) (h * 31 + w.charAt(i));
        return h;
    }

    public synchronized String summary() {
        StringBuffer b = new StringBuffer();
        b.append(lines).append(" lines, ").append(order.size()).append(" words, longest ").append(longest);
        return b.toString();
    }

    public String safeSummary() {
        String s = null;
        try {
            s = summary();
            if (s.length() == 0) throw new IllegalStateException("empty");
        } catch (IllegalStateException e) {
            s = "?";
        } catch (RuntimeException e) {
            s = "!";
        } finally {
            lines += 0;
        }
        return s;
    }

    public static void main(String[] args) throws IOException {
        final Vector seen = new Vector();
        WordIndex ix = new WordIndex(new Listener() {
            public void added(String word, int line) {
                seen.addElement(word + "@" + line);
            }
        });
        ix.read("The quick brown fox\njumps over the lazy dog.\nThe dog sleeps; the fox runs!");
        String[] words = ix.sortedWords();
        for (int i = 0; i < words.length; i++) {
            System.out.println(words[i] + " " + ix.occurrences(words[i]) + " [" + ix.lineList(words[i]) + "] "
                    + ix.vowels(words[i]) + " " + ix.hash(words[i]));
        }
        System.out.println(ix.safeSummary() + " " + seen.size() + " " + new String(ix.initials()) + " " + built);
    }
}
