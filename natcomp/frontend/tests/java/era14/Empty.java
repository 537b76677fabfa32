package corpus;

interface Empty {
}
