// Placeholder until the native library lands.
