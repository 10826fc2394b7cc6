// The save-state slots 1-9 of the desktop program: F5 saves the running
// game's state to the chosen slot, F8 loads it, F6 / F7 choose the slot.
// Slot files sit beside the automatic slot 0 and are written and read the
// same way ("<stem>.sv1" to "<stem>.sv9").
#pragma once

constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 9;

// The chosen slot; 1 at start-up.
extern int chosenSlot;

// The slot `step` places on from `slot`, round from 9 to 1 and back.
int StepSlot(int slot, int step);

// Each shows what it did as an on-screen notice; they do nothing (and show
// nothing) while no game runs.
void ChooseSlot(int step);
void SaveChosenSlot();
void LoadChosenSlot();
