// Work left for the main loop's first quiet moment: what the first picture
// does not need (the wallpaper's decoding) runs once the windows start-up
// mapped have had their exposes handled and drawn.
#pragma once

using IdleAction = void (*)();

// Queues the action to run once; an action already queued is not queued
// again.
void RunWhenIdle(IdleAction action);
bool IdleWorkPending();
// Runs every queued action in the order queued and forgets it (an action
// may queue new ones: those run at the next quiet moment).
void RunIdleWork();
