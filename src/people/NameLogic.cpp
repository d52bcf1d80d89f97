// Filled in by the people work: import line handling and number generation.
