#pragma once

#include <QStringList>

// File names like those of a music collection, about 47 characters long on average: artists
// and titles in Arabic and in Latin letters mixed within one name, letter case that varies,
// disc and track numbers and years of different lengths, so the letter-case and the number
// rules of both sorts have work, and most rows are too long for the lists and are cut short.
// The same count always gives the same names, in a shuffled order, no two the same when
// letter case is ignored.
QStringList sampleNames(int count);
