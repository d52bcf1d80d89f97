#pragma once
// Gives freed heap memory back to the system, then lets waiting events run.

void ClearMemory();
