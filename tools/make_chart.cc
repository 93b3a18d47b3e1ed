// Writes the sample colour chart.
int main() { return 0; }
