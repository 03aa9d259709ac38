-- Tables of the data file KZDT.DAT.
--
-- Every column is either INTEGER (whole numbers: flags, ids, results) or TEXT
-- (names, number texts such as "8人", dates as yyyy-mm-dd). No column has a
-- default or a NOT NULL: a value not given is Null, and readers treat Null
-- and '' of a text column alike. The programs check uniqueness themselves
-- before they insert, so no key or unique index is declared; the indexes
-- below only speed up the per-meet lookups.
--
-- Rows have no declared primary key: "stored order" is rowid order.

-- Meets.
CREATE TABLE DAKZ7 (
  KZ20 INTEGER,  -- meet id
  KZ21 TEXT,     -- organiser
  KZ22 TEXT,     -- meet name
  KZ23 INTEGER,  -- closed flag: 0 open, 1 closed
  KZ24 TEXT,     -- duration in days as typed ("1.5")
  KZ25 TEXT,     -- start date yyyy-mm-dd
  KZ26 TEXT,     -- afternoon session "hh:mm-hh:mm"
  KZ27 TEXT,     -- meet kind, always "学校运动会"
  KZ28 TEXT      -- morning session "hh:mm-hh:mm"
);

-- Events of a meet.
CREATE TABLE DAKZ2 (
  KZ42 TEXT,     -- heat size and venue text built by the wizard
  KZ43 TEXT,     -- event name (DAKZ8.KZ88)
  KZ44 INTEGER,  -- meet
  KZ45 INTEGER,  -- meet-event id within the meet
  KZ137 INTEGER  -- 1 = present only as a combined-event component
);

-- Competition groups of a meet (grade group and sex) with entry limits.
CREATE TABLE DAKZ6 (
  KZ96 TEXT,     -- grade-group name (DAKZ17.KZ200)
  KZ97 INTEGER,  -- athletes of one class and sex per event
  KZ99 INTEGER,  -- meet
  KZ100 INTEGER, -- competition group id within the meet
  KZ101 INTEGER, -- bonus for equalling a record
  KZ102 INTEGER, -- individual events per athlete
  KZ104 INTEGER, -- bonus for breaking a record
  KZ105 INTEGER, -- sex: 1 men, 2 women
  KZ106 INTEGER, -- athletes per class and sex
  KZ138 INTEGER  -- events allowed to a combined-event athlete
);

-- Competitions: one per event and competition group.
CREATE TABLE DAKZ16 (
  KZ1 TEXT,      -- "√" with preliminaries, '' direct final
  KZ2 TEXT,      -- points multiplier "n倍"
  KZ3 INTEGER,   -- meet
  KZ4 TEXT,      -- places ranked "n名"
  KZ5 TEXT,      -- "√" one place fewer
  KZ6 TEXT,      -- heat size and venue "8道在弯道"
  KZ7 TEXT,      -- scoring system "n分制"
  KZ8 INTEGER,   -- meet event (DAKZ2.KZ45)
  KZ9 INTEGER,   -- competition id within the meet
  KZ10 TEXT,     -- preliminary qualifiers "n人"
  KZ11 INTEGER,  -- competition group (DAKZ6.KZ100)
  KZ136 INTEGER  -- combined event (DAKZ2.KZ45) this is a component of; 0 none
);

-- Snapshot of a meet's competitions, taken when the meet is created. Same
-- columns in the same order as DAKZ16, so rows copy across by position.
CREATE TABLE DAKZ20 (
  KZ1 TEXT,
  KZ2 TEXT,
  KZ3 INTEGER,
  KZ4 TEXT,
  KZ5 TEXT,
  KZ6 TEXT,
  KZ7 TEXT,
  KZ8 INTEGER,
  KZ9 INTEGER,
  KZ10 TEXT,
  KZ11 INTEGER,
  KZ136 INTEGER
);

-- Rounds.
CREATE TABLE DAKZ1 (
  KZ69 INTEGER,  -- competition (DAKZ16.KZ9)
  KZ70 TEXT,     -- start time "9:00"
  KZ71 INTEGER,  -- round id within the meet
  KZ72 INTEGER,  -- meet
  KZ73 TEXT,     -- qualifiers "n人" or places "n名"
  KZ74 INTEGER,  -- session number
  KZ75 TEXT,     -- entrants and heats "12人/2组"
  KZ76 INTEGER   -- 1 preliminary, 2 final after preliminaries, 3 direct final
);

-- Heat and result rows: one per athlete in a round.
CREATE TABLE DAKZ4 (
  KZ29 INTEGER,  -- points x 100
  KZ30 INTEGER,  -- heat number
  KZ31 INTEGER,  -- place
  KZ32 INTEGER,  -- athlete (DAKZ15.KZ57)
  KZ33 TEXT,     -- status mark
  KZ34 INTEGER,  -- round (DAKZ1.KZ71)
  KZ35 INTEGER,  -- meet
  KZ36 INTEGER,  -- result integer
  KZ37 INTEGER,  -- lane or running order
  KZ38 INTEGER   -- record flag: 1 equalled, 2 broken
);

-- Athletes of a meet.
CREATE TABLE DAKZ15 (
  KZ50 TEXT,     -- bib number with leading zeros
  KZ51 TEXT,     -- name
  KZ52 TEXT,     -- kept for old imports; unused
  KZ53 INTEGER,  -- meet
  KZ54 INTEGER,  -- sex: 1 male, 2 female
  KZ55 INTEGER,  -- class number
  KZ56 INTEGER,  -- grade (DAKZ13.KZ109)
  KZ57 INTEGER   -- athlete id within the meet
);

-- Entries: athlete in competition.
CREATE TABLE DAKZ3 (
  KZ82 INTEGER,  -- competition (DAKZ16.KZ9)
  KZ83 INTEGER,  -- meet
  KZ84 INTEGER   -- athlete (DAKZ15.KZ57)
);

-- Class accounts of a meet.
CREATE TABLE DAKZ5 (
  KZ114 TEXT,    -- always ''
  KZ115 TEXT,    -- team leader names
  KZ116 TEXT,    -- web registration password
  KZ117 INTEGER, -- always 1
  KZ118 INTEGER, -- meet
  KZ119 INTEGER, -- class number
  KZ120 INTEGER  -- grade (DAKZ13.KZ109)
);

-- Combined-event results.
CREATE TABLE DAKZ19 (
  KZ125 INTEGER, -- meet
  KZ126 INTEGER, -- athlete (DAKZ15.KZ57)
  KZ127 TEXT,    -- component event names, each followed by ";"
  KZ128 TEXT,    -- component details
  KZ129 INTEGER, -- place points x 100 with record bonus
  KZ130 INTEGER, -- place
  KZ131 INTEGER, -- competition group (DAKZ6.KZ100)
  KZ132 INTEGER, -- combined event (DAKZ2.KZ45)
  KZ133 TEXT,    -- component status marks, each followed by ";"
  KZ134 TEXT,    -- total formula points as digits
  KZ135 TEXT     -- record flag "1" equalled, "2" broken
);

-- Event catalogue.
CREATE TABLE DAKZ8 (
  KZ85 INTEGER,  -- sort: 1 lower is better, 2 higher is better
  KZ86 INTEGER,  -- kind: 1 field, 2 track, 3 combined
  KZ87 INTEGER,  -- entry form: 1 individual, 2 team of one sex, 3 mixed team; 0 combined
  KZ88 TEXT,     -- event name
  KZ89 INTEGER,  -- tie rule 1..3
  KZ90 TEXT,     -- note
  KZ91 INTEGER,  -- event id and display order
  KZ92 INTEGER,  -- venue (DAKZ10.KZ77); 0 combined
  KZ93 TEXT,     -- result unit
  KZ94 INTEGER,  -- check-in sheet layout 1..4; 0 combined
  KZ95 INTEGER,  -- heat rule: 1 lanes, 2 groups; 0 combined
  KZ139 TEXT,    -- men's combined-event formula
  KZ140 TEXT     -- women's combined-event formula
);

-- Components of combined events.
CREATE TABLE DAKZ18 (
  KZ123 INTEGER, -- combined event (DAKZ8.KZ91)
  KZ124 INTEGER  -- component event (DAKZ8.KZ91)
);

-- Grade groups.
CREATE TABLE DAKZ17 (
  KZ200 TEXT,    -- grade-group name
  KZ201 INTEGER, -- grade-group id and display order
  KZ202 TEXT     -- description
);

-- Grades.
CREATE TABLE DAKZ13 (
  KZ107 TEXT,    -- grade name
  KZ108 INTEGER, -- always 1
  KZ109 INTEGER, -- grade id and display order
  KZ110 TEXT,    -- class unit word, "班" as a rule
  KZ111 INTEGER, -- number of classes
  KZ112 TEXT,    -- description
  KZ113 TEXT,    -- short name
  KZ121 INTEGER  -- grade group (DAKZ17.KZ201)
);

-- Venues.
CREATE TABLE DAKZ10 (
  KZ77 INTEGER,  -- venue id
  KZ78 TEXT,     -- venue name
  KZ79 INTEGER,  -- size: lanes or athletes per heat
  KZ80 TEXT,     -- unit word after the size ("道", "人")
  KZ81 TEXT      -- description
);

-- Scoring systems.
CREATE TABLE DAKZ11 (
  KZ39 INTEGER,  -- N of "N分制"
  KZ40 TEXT,     -- points for places 1, 2, ... joined by ","
  KZ41 INTEGER   -- scoring-system id
);

-- School records.
CREATE TABLE DAKZ12 (
  KZ58 TEXT,     -- meet name where it was set; '' typed in or imported
  KZ59 TEXT,     -- event name
  KZ60 TEXT,     -- round "决赛" or "预赛"
  KZ61 TEXT,     -- holder's grade name
  KZ62 INTEGER,  -- sex: 1 men, 2 women
  KZ63 INTEGER,  -- record value (result integer or points total)
  KZ64 TEXT,     -- unit
  KZ65 TEXT,     -- holder's name
  KZ66 TEXT,     -- holder's bib
  KZ67 TEXT,     -- day written, yyyy-mm-dd
  KZ68 TEXT,     -- holder's class label
  KZ122 TEXT     -- grade-group name
);

-- Settings rows, keyed by KZ0.
CREATE TABLE DAKZ9 (
  KZ0 INTEGER,
  KZ12 INTEGER,
  KZ13 INTEGER,
  KZ14 INTEGER,
  KZ15 INTEGER,
  KZ16 INTEGER,
  KZ17 INTEGER,
  KZ18 INTEGER,
  KZ19 INTEGER
);

-- Every query of a meet's rows filters by its meet column; the within-meet id
-- that usually comes with it is the second column of the index.
CREATE INDEX DAKZ7_KZ20 ON DAKZ7 (KZ20);
CREATE INDEX DAKZ2_meet ON DAKZ2 (KZ44, KZ45);
CREATE INDEX DAKZ6_meet ON DAKZ6 (KZ99, KZ100);
CREATE INDEX DAKZ16_meet ON DAKZ16 (KZ3, KZ9);
CREATE INDEX DAKZ20_meet ON DAKZ20 (KZ3);
CREATE INDEX DAKZ1_meet ON DAKZ1 (KZ72, KZ71);
CREATE INDEX DAKZ4_meet ON DAKZ4 (KZ35, KZ34);
CREATE INDEX DAKZ15_meet ON DAKZ15 (KZ53, KZ57);
CREATE INDEX DAKZ3_meet ON DAKZ3 (KZ83, KZ82);
-- Registration reads an athlete's entries and a class's athletes.
CREATE INDEX DAKZ3_athlete ON DAKZ3 (KZ83, KZ84);
CREATE INDEX DAKZ15_class ON DAKZ15 (KZ53, KZ56, KZ55);
CREATE INDEX DAKZ5_meet ON DAKZ5 (KZ118, KZ120, KZ119);
CREATE INDEX DAKZ19_meet ON DAKZ19 (KZ125, KZ132, KZ131);

PRAGMA user_version = 1;
