// The main window's procedure: commands, key routing to the menus, the
// commands and the running game, focus, and the idle and pause screens.
#pragma once

#include <cstdint>
#include <string>

#include "platform/display.h"
#include "platform/messages.h"

void MainWindowProc(const Message& message);

// Set once the quit message has been seen; the main loop then ends with
// exitCode.
extern bool exitRequested;
extern uint32_t exitCode;

// Called after each game the Start command ran has ended, before the idle
// screen is drawn over its last picture, with the seconds the game ran.
using GameEndedHook = void (*)(double seconds);
extern GameEndedHook gameEndedHook;

// Draws the screen for the state the program is in: the pause screen, the
// idle screen, or black beneath a running game.
void PaintMainWindow();

// Pause and resume of the running game (command 40011).
void PauseGame();
void ResumeGame();

// A menu opened during play holds the game, paused behind it; once the menu
// is closed, or the command chosen from it has run (its dialog ended), the
// game plays on. A game the player had paused stays paused, and choosing
// Pause / Resume from the menu makes the hold the player's own pause.
void HoldGameForMenu();
void ReleaseGameAfterMenu();

// Accepts a path as the image to start (sets isGameGear and currentPath)
// and posts the start command, or, while a game runs, ends that game and
// starts this one after it. False when the path is not a ROM image.
bool StartImage(const std::string& path);

// What the window shows: while a game runs (playing, paused or under a
// menu; no dialog open) its picture area, otherwise the whole display;
// scaled to fit when the setting says so; the pointer hidden over a
// full-screen game that plays.
PresentedArea ShownArea();
// The picture's look as the settings choose it for the running game: colour
// correction for the Game Gear and the Game Boy Color, the LCD grid for the
// handhelds (not the Master System).
PictureLook ChosenPictureLook();
