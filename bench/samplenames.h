#pragma once

#include <QStringList>

// File names like those of a music collection: Latin and Arabic, mixed letter case, numbers
// of different lengths, so both the letter-case and the number rules of the sort have work.
// The same count always gives the same names, in a shuffled order, all different.
QStringList sampleNames(int count);

// A folder path of the length a music folder usually has.
QString sampleFolder();
