// The scripted tutorial match.
#pragma once

// Until the screen exists this logs and goes back to the title.
void CreateTutorial();
