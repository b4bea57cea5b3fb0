-- Migration from schema version 4 to 5, first part: the end of each recurring series, which lets
-- the loading procedure skip series that ended before the loaded range. The program runs
-- objects.sql right after it (the trigger that keeps the column honest, the index, the loading
-- procedure) and then computes the column for the stored series. A second run fails harmlessly.
ALTER TABLE "SchedulerTable" ADD COLUMN "RecurrenceEnd" DATETIME NULL;
GO
