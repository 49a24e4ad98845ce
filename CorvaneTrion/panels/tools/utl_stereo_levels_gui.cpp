// The stereo panel is the level meters' design with its second gain; all of
// it lives with qvxLevelsPanel.
#include "CorvaneTrion/panels/tools/utl_stereo_levels_gui.h"
