#pragma once

// Plugs the machines' frame loops into the game launch.
void WireMachines();
