-- The local database as a new installation gets it: the call history, the
-- string translation table and the five inbound and five outbound call-pop
-- macro slots, all disabled.
PRAGMA application_id = 1212957507;
PRAGMA user_version = 1;

CREATE TABLE tblCallHist (
    CallHistID INTEGER PRIMARY KEY AUTOINCREMENT,
    EventTime TEXT NOT NULL,
    CallID TEXT,
    CallerName TEXT,
    CallerNbr TEXT,
    CalledName TEXT,
    CalledNbr TEXT,
    Trunk INTEGER,
    Account TEXT,
    Comment TEXT,
    Posted INTEGER NOT NULL DEFAULT 0,
    Connected INTEGER NOT NULL DEFAULT 0,
    Inbound INTEGER NOT NULL DEFAULT 0,
    TimeRing REAL,
    TimeHold REAL,
    TimeCall REAL,
    Extension TEXT,
    Appearance TEXT,
    CancelCallWaiting INTEGER NOT NULL DEFAULT 0,
    ForceLocal INTEGER NOT NULL DEFAULT 0,
    ForceLongDist INTEGER NOT NULL DEFAULT 0,
    ForceExternal INTEGER NOT NULL DEFAULT 0,
    DestAddress TEXT
);
CREATE INDEX tblCallHist_EventTime ON tblCallHist(EventTime);

CREATE TABLE tblTranslate (
    TextOriginal TEXT NOT NULL PRIMARY KEY,
    TextMapped TEXT
);

CREATE TABLE tblDestIn (
    fldID INTEGER PRIMARY KEY,
    fldEnabled INTEGER NOT NULL DEFAULT 0,
    fldAutoPop INTEGER NOT NULL DEFAULT 0,
    fldMenuCaption TEXT,
    fldHotkey TEXT,
    fldDesc TEXT,
    fldMacro TEXT
);
CREATE TABLE tblDestOut (
    fldID INTEGER PRIMARY KEY,
    fldEnabled INTEGER NOT NULL DEFAULT 0,
    fldAutoPop INTEGER NOT NULL DEFAULT 0,
    fldMenuCaption TEXT,
    fldHotkey TEXT,
    fldDesc TEXT,
    fldMacro TEXT
);
INSERT INTO tblDestIn (fldID, fldMenuCaption) VALUES (1, 'Inbound 1'), (2, 'Inbound 2'), (3, 'Inbound 3'),
    (4, 'Inbound 4'), (5, 'Inbound 5');
INSERT INTO tblDestOut (fldID, fldMenuCaption) VALUES (1, 'Outbound 1'), (2, 'Outbound 2'), (3, 'Outbound 3'),
    (4, 'Outbound 4'), (5, 'Outbound 5');
