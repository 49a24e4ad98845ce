// The developers' Bode comparison dialog offered to the tube-stage page:
// a program that links the tools installs it on the GUI thread once wx is
// up and removes it before wx shuts down. Ctrl+click on the page's "Bode..."
// then compares the stage with probe files; without it there is no such offer.
#pragma once

void qvxInstallBodePresenter();
void qvxRemoveBodePresenter();
