#pragma once

#include "ui/theme/app_theme.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace corvanta {

// A scrolling column of cards with the centred text shown instead when it has none; both tabs of
// the sync screen list their entries in one.
struct CardColumn {
    QLabel* empty;
    QScrollArea* scroll;
    QWidget* list;
    QVBoxLayout* cards; // ends with a stretch: insert before it

    CardColumn(const QString& emptyText, const QString& listName, QWidget* parent, QVBoxLayout* into) {
        empty = new QLabel(emptyText, parent);
        empty->setAlignment(Qt::AlignCenter);
        AppTheme::setRole(empty, "muted");
        into->addWidget(empty, 1);
        scroll = new QScrollArea(parent);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget#%1 { background: transparent; }").arg(listName));
        list = new QWidget(scroll);
        list->setObjectName(listName);
        cards = new QVBoxLayout(list);
        cards->setContentsMargins(0, 0, 4, 0);
        cards->setSpacing(8);
        cards->addStretch();
        scroll->setWidget(list);
        into->addWidget(scroll, 1);
    }

    void add(QWidget* card) { cards->insertWidget(cards->count() - 1, card); }
    // Drops the old cards; they may hold the sender of what brought us here.
    template <class Card>
    void clear(QList<Card*>& shown) {
        for (auto* card : shown) {
            cards->removeWidget(card);
            card->hide();
            card->deleteLater();
        }
        shown.clear();
    }
    void showCards(bool any) {
        empty->setVisible(!any);
        scroll->setVisible(any);
    }
};

} // namespace corvanta
