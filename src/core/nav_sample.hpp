#pragma once

// One navigation sample as it stands on a line of the input: the time of day
// in decimal hours and six further columns that the tool carries without
// giving them a meaning.
struct NavSample {
    double time = 0.0;
    double column2 = 0.0;
    double column3 = 0.0;
    double column4 = 0.0;
    double column5 = 0.0;
    double column6 = 0.0;
    double column7 = 0.0;
};
