-- Migration from schema version 4 to 5: the end of each recurring series, which lets the loading
-- procedure skip series that ended before the loaded range, the trigger that keeps it honest,
-- its index and the loading procedure. The program computes the column for the stored series
-- afterwards. Every step tests what exists, so that a second run changes nothing.
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
IF NOT EXISTS (SELECT * FROM dbo.syscolumns C INNER JOIN dbo.sysobjects O ON C.id = O.id
               WHERE O.name = 'SchedulerTable' AND C.name = 'RecurrenceEnd')
BEGIN
    ALTER TABLE [dbo].[SchedulerTable] ADD [RecurrenceEnd] [datetime] NULL
    EXEC sp_refreshview N'dbo.VW_SchedulerTable'
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- Events to load. Events whose reminder falls due within a day are always returned for every
-- live resource. Written as disjoint branches joined by UNION ALL so that each uses its own
-- index. A recurrence pattern is returned only while its series has not ended before the dates
-- (an unknown end counts as not ended). @EndDate before @StartDate means that dates do not
-- restrict the result.
ALTER PROCEDURE [dbo].[SP_GetSchedulerData]
    @StartDate datetime,
    @EndDate datetime,
    @ResourceIDs nvarchar(max)
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @DueBy datetime
    SET @DueBy = DATEADD(day, 1, getdate())
    IF @EndDate < @StartDate
    BEGIN
        IF @ResourceIDs = '*'
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
        ELSE
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
            UNION ALL
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
              AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
              AND ResourceID NOT IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
    END
    ELSE IF @ResourceIDs = '*'
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND isnull(EventType, 0) = 0 AND Finish >= @StartDate AND Start <= @EndDate
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND EventType <> 0 AND EventType <> 1
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable) AND EventType = 1
          AND (RecurrenceEnd IS NULL OR RecurrenceEnd >= @StartDate)
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
          AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND CASE WHEN (Finish >= @StartDate AND Start <= @EndDate)
                        OR (EventType <> 0 AND (EventType <> 1 OR RecurrenceEnd IS NULL
                                                OR RecurrenceEnd >= @StartDate))
                   THEN 1 ELSE 0 END = 0
    ELSE
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND isnull(EventType, 0) = 0 AND Finish >= @StartDate AND Start <= @EndDate
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND EventType <> 0 AND EventType <> 1
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND EventType = 1 AND (RecurrenceEnd IS NULL OR RecurrenceEnd >= @StartDate)
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
          AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND CASE WHEN ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
                         AND ((Finish >= @StartDate AND Start <= @EndDate)
                              OR (EventType <> 0 AND (EventType <> 1 OR RecurrenceEnd IS NULL
                                                      OR RecurrenceEnd >= @StartDate)))
                   THEN 1 ELSE 0 END = 0
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
ALTER TRIGGER [dbo].[setUpdateSchedulerTable] ON [dbo].[SchedulerTable] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    -- The series end is the program's bookkeeping, not a change of the event: writing it alone
    -- stamps nothing.
    IF UPDATE([RecurrenceEnd]) AND NOT (UPDATE([GUID]) OR UPDATE([ParentGUID]) OR UPDATE([Caption])
            OR UPDATE([EventType]) OR UPDATE([Start]) OR UPDATE([Finish]) OR UPDATE([LabelColor])
            OR UPDATE([Location]) OR UPDATE([Message]) OR UPDATE([Options])
            OR UPDATE([RecurrenceIndex]) OR UPDATE([RecurrenceInfo]) OR UPDATE([ResourceID])
            OR UPDATE([State]) OR UPDATE([OwnerID]) OR UPDATE([Deleted]) OR UPDATE([OutlookId])
            OR UPDATE([OutlookDate]) OR UPDATE([IsSynced]) OR UPDATE([ReminderDate])
            OR UPDATE([ReminderMinutesBeforeStart]))
        RETURN
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[SchedulerTable] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [GUID] IN (SELECT [GUID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[SchedulerTable]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [GUID] IN (SELECT [GUID] FROM inserted)
    IF NOT UPDATE([IsSynced])
        UPDATE [dbo].[SchedulerTable] SET [IsSynced] = 0 WHERE [GUID] IN (SELECT [GUID] FROM inserted)
END
GO
IF OBJECT_ID(N'[dbo].[clearRecurrenceEndSchedulerTable]', N'TR') IS NOT NULL
    DROP TRIGGER [dbo].[clearRecurrenceEndSchedulerTable]
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- [RecurrenceEnd] lets the loading procedure skip series that ended before the loaded range. Only
-- the program can compute it; a statement that changes the series (by a client that does not
-- know the column, say) but leaves the column as it was makes it unknown again, so that no
-- series can be hidden by a stale end. [RecurrenceInfo] is ntext, which the trigger tables do
-- not carry: assigning it counts as a change.
CREATE TRIGGER [dbo].[clearRecurrenceEndSchedulerTable] ON [dbo].[SchedulerTable] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF NOT (UPDATE([RecurrenceInfo]) OR UPDATE([Start]) OR UPDATE([Finish]) OR UPDATE([EventType]))
        RETURN
    DECLARE @InfoAssigned bit
    SET @InfoAssigned = 0
    IF UPDATE([RecurrenceInfo])
        SET @InfoAssigned = 1
    UPDATE T SET [RecurrenceEnd] = NULL
    FROM [dbo].[SchedulerTable] T
    INNER JOIN inserted I ON I.[GUID] = T.[GUID]
    INNER JOIN deleted D ON D.[GUID] = I.[GUID]
    WHERE I.[RecurrenceEnd] IS NOT NULL AND D.[RecurrenceEnd] = I.[RecurrenceEnd]
      AND (@InfoAssigned = 1
           OR EXISTS (SELECT I.[Start], I.[Finish], I.[EventType]
                      EXCEPT SELECT D.[Start], D.[Finish], D.[EventType]))
END
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_SeriesEnd')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_SeriesEnd]
    ON [dbo].[SchedulerTable] ([EventType], [RecurrenceEnd], [ResourceID]) INCLUDE ([Deleted])
GO
