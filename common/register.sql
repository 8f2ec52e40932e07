-- TK710DB.db, the state register's additions: what the export of results to the state
-- information system needs and the tables above never kept. Made by the init command with
-- the rest, and added to an older file the first time the database program uses them; a
-- file without them is still a sound database for both programs.
--
-- Same splitter format as schema.sql.

-- Per meter type: its number in the state register of measuring instruments, the
-- verification interval and the modification text. Goes with its type.
CREATE TABLE TTipArshin (
    PPointerTip INTEGER PRIMARY KEY REFERENCES TTip(PIndex) ON DELETE CASCADE, -- TTip.PIndex
    PRegNumber VARCHAR(32),          -- registration number of the type ("52425-13")
    PInterval INTEGER,               -- verification interval, years
    PModification VARCHAR(128)       -- modification; empty: the type and its designation are sent
);

-- Which meter went into which export file, so a later export can leave it out. Goes with
-- the meter's archive row.
CREATE TABLE TArshinExport (
    PIndex INTEGER PRIMARY KEY AUTOINCREMENT,
    PPositionCH INTEGER REFERENCES TPositionCH(PIndex) ON DELETE CASCADE, -- TPositionCH.PIndex
    PFile VARCHAR(255),              -- the file's name
    PDate DATETIME                   -- when it was written (local time, the form of schema.sql)
);

CREATE INDEX IF NOT EXISTS TArshinExport_PPositionCH ON TArshinExport(PPositionCH);
