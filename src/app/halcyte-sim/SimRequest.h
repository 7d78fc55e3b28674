#pragma once

#include <QJsonObject>
#include <QStringList>

// Turns the words of one action ("offer 201 --number 5551234") into the
// request the switch's control socket takes. Throws SimError for words
// that make no request.
QJsonObject simRequestFromWords(const QStringList &words);
