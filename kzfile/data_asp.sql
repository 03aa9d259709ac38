-- Tables of data.asp, the database of the web registration package that the
-- registration window builds for a school's own web site. Every build
-- empties all five tables and fills all but WebKZ33, which the site's pages
-- fill with what the classes register.
--
-- Rows have no declared key: the site reads them in stored (rowid) order.

-- The meet: one row.
CREATE TABLE WebKZ12 (
  QW1 TEXT,      -- meet name
  QW2 TEXT,      -- organiser
  QW3 TEXT,      -- start date yyyy-mm-dd
  QW4 INTEGER,   -- always 0
  QW5 INTEGER    -- always 1
);

-- Log-in accounts: the administrator first, then one per class.
CREATE TABLE WebKZ22 (
  QW11 INTEGER,  -- 1 administrator, 0 class
  QW12 TEXT,     -- account name: "admin" or grade name + "(n)" + unit word
  QW13 TEXT,     -- password
  QW14 TEXT,     -- grade name (class accounts)
  QW15 INTEGER   -- class number (class accounts)
);

-- What the classes registered on the site, one row per class, with the
-- fields of a record line of the web registration file.
CREATE TABLE WebKZ33 (
  QW21 TEXT,     -- grade name
  QW22 INTEGER,  -- class number
  QW23 TEXT,     -- leaders
  QW24 TEXT,     -- men: entries "name|event;event;" each closed by "%"
  QW25 TEXT      -- women: the same form
);

-- Grades with their entry limits and event lists.
CREATE TABLE WebKZ44 (
  QW31 INTEGER,  -- row number from 1
  QW32 TEXT,     -- grade name
  QW33 TEXT,     -- grade short name
  QW34 TEXT,     -- number of classes
  QW35 TEXT,     -- individual events per athlete
  QW36 TEXT,     -- athletes per class and sex
  QW37 TEXT,     -- athletes of one class and sex per event
  QW38 TEXT,     -- events allowed to a combined-event athlete
  QW39 TEXT,     -- men's events, each name followed by ";"
  QW40 TEXT,     -- women's events, the same form
  QW41 TEXT,     -- grade-group name
  QW42 TEXT      -- class unit word
);

-- Events of the meet.
CREATE TABLE WebKZ55 (
  QW51 TEXT,     -- event name
  QW52 TEXT      -- entry form: "0" combined, "1" individual, "2" team, "3" mixed team
);
