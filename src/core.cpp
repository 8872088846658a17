// Placeholder until the core modules land.
